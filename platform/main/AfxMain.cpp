// The executable's entry point, in a library of its own so that test
// programs keep their own main().
#include "platform/afx/AfxApp.h"

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
