#include <csignal>

#include "app/CEditorApp.h"
#include "platform/StandardErrorTee.h"

int main(int argc, char** argv) {
    // As desktop programs do: a reader of the program's output that goes away makes a write fail
    // with EPIPE instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything loads a driver: the Access driver gives its reasons for a failure only on
    // standard error, and they belong in the error text that the user sees.
    StandardErrorTee standardError;
    CEditorApp application;
    return application.Run(argc, argv);
}
