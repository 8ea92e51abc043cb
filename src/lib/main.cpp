/*
 * Hands the whole process to run_app, which does not return.
 */
#include "lib/run_app.h"

int main(int argc, char** argv) { lyrvan::run_app(argc, argv); }
