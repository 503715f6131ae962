#include "app/CEditorApp.h"
#include "platform/StandardErrorTee.h"

int main(int argc, char** argv) {
    // Before anything loads a driver: the Access driver gives its reasons for a failure only on
    // standard error, and they belong in the error text that the user sees.
    StandardErrorTee standardError;
    CEditorApp application;
    return application.Run(argc, argv);
}
