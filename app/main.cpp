/*
 * Passes the command line to runApp and returns its exit code.
 */
#include "app/run.h"

int main(int argc, char** argv) { return bf::runApp(argc, argv); }
