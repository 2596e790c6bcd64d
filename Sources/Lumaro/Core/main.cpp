// The Lumaro executable: everything happens in the application library.
#include "Core/ProcessEntry.h"

int main(int argc, char** argv) {
    return lumaro::runLumaro(argc, argv);
}
