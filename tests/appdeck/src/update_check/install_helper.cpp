// Plays the program for a whole install: registers the app, runs the install, writes the stages
// and the outcome to a file, and exits so that the hand-over script sees it end.
#include <fstream>
#include <string>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/update_check/install.hpp"

int main(int argc, char** argv) {
    if (argc != 7) return 2;
    using namespace appdeck::update_check;
    appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", nullptr});
    std::ofstream out(argv[6]);
    auto r = install_update(UpdateInfo(argv[1], "", argv[2], argv[3], argv[4]),
                            [&](const InstallStage& s) {
                                out << (s.kind == InstallStage::Kind::Downloading ? "downloading "
                                        : s.kind == InstallStage::Kind::Checking  ? "checking "
                                                                                  : "installing ")
                                    << s.bytes << "\n";
                            },
                            argv[5]);
    out << (r ? "ok" : "error " + r.error()) << "\n";
    return r ? 0 : 1;
}
