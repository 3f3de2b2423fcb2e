#include "Remover.h"

#include "winqt.h"

int main(int argc, char** argv)
{
    return Win32Run(argc, argv, &Remover::Resources, Remover::WinMain);
}
