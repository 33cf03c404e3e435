// Plays the program for a whole install: registers the app, runs the install, writes the stages
// and the outcome to a file, and exits so that the hand-over script sees it end. A seventh
// argument ends the install once the download has begun: "abandon" calls abandon_install from
// another thread, as the window's exit does; "die" ends the process with SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/update_check/install.hpp"

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) return 2;
    using namespace appdeck::update_check;
    const std::string mode = argc == 8 ? argv[7] : "";
    appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", nullptr});
    std::ofstream out(argv[6]);
    std::atomic<bool> begun = false, over = false;
    auto run = [&] {
        return install_update(UpdateInfo(argv[1], "", argv[2], argv[3], argv[4]),
                              [&](const InstallStage& s) {
                                  out << (s.kind == InstallStage::Kind::Downloading ? "downloading "
                                          : s.kind == InstallStage::Kind::Checking  ? "checking "
                                                                                    : "installing ")
                                      << s.bytes << std::endl;
                                  if (s.bytes == 0) return;
                                  if (mode == "die") ::kill(::getpid(), SIGTERM);
                                  begun = true;
                              },
                              argv[5]);
    };
    std::expected<void, std::string> r;
    if (mode == "abandon") {
        std::thread job([&] {
            r = run();
            over = true;
        });
        while (!begun && !over) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        abandon_install();
        job.join();
    } else {
        r = run();
    }
    out << (r ? "ok" : "error " + r.error()) << "\n";
    return r ? 0 : 1;
}
