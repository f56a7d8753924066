#include "program/QMain.h"

int main(int argc, char* argv[]) { return kelo::qMain(argc, argv); }
