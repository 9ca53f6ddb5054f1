/*
 * Passes the process arguments to VelkoraViewerMain, whose result becomes the exit code.
 */
#include "CVelkoraViewerApp.h"

int main(int argc, char** argv) { return VelkoraViewerMain(argc, argv); }
