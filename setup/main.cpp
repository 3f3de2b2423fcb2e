#include "Setup.h"

#include "winqt.h"

int main(int argc, char** argv)
{
    return Win32Run(argc, argv, &Setup::Resources, Setup::WinMain);
}
