#include "MorvaneApp.h"

// The one application object, constructed before start-up.
CMorvaneApp theApp;

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
