#include "app/CEditorApp.h"

int main(int argc, char** argv) {
    CEditorApp application;
    return application.Run(argc, argv);
}
