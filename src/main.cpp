#include "settings/startup.h"

int main(int argc, char** argv) { return qm::program_main(argc, argv, qm::run_stand_in_app); }
