#include "TavikApp/App/TavikAppApp.h"

int main(int argc, char* argv[])
{
    return TavikAppApp::main(argc, argv);
}
