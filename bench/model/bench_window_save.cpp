// The window's save at 30,000 contacts through the real saver: a key typed against a file the
// window wrote itself, and a key typed after another writer saved, so that the window's
// operations run on the newer file before it is written.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/gen/gen.hpp"
#include "platform/runtime/executor.hpp"
#include "src/main/saving.hpp"
#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"
#include "src/model/storage.hpp"

namespace {

using corvelo::model::TableKind;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    using namespace corvelo;
    model::Cockpit start = bench::generate_cockpit(30000, 1000, 1);
    std::filesystem::create_directories(model::data_folder());
    if (!model::write_cockpit_bytes(model::cockpit_to_json(start))) return 1;
    const model::RowId typed = start.contacts[start.contacts.size() / 2].id;
    const model::RowId theirs_line = start.contacts[start.contacts.size() / 3].id;

    platform::runtime::VirtualExecutor ex;
    model::LoadedCockpit loaded = model::load_cockpit_file();
    platform::webui::Signal<model::Cockpit> doc(std::move(loaded.document));
    auto saver = std::make_shared<main::CockpitSaver>(ex, doc, loaded);
    auto key = [&](int i) {
        const auto t0 = Clock::now();
        saver->edit({model::SetCell{TableKind::Contacts, typed, "notes", fmt::format("key {}", i)}});
        if (!ex.run_until([&] { return !saver->busy(); })) std::abort();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    (void)key(0);
    // The other writer's files, printed beforehand: their cost is not the window's.
    std::vector<std::string> others;
    for (int i = 0; i < 2; ++i) {
        model::Cockpit c = doc.peek();
        model::find_row(c, TableKind::Contacts, theirs_line)->cells["next"] = fmt::format("theirs {}", i);
        others.push_back(model::cockpit_to_json(c));
    }
    std::vector<double> plain, replay;
    for (int round = 1; round <= 21; ++round) {
        plain.push_back(key(2 * round));
        if (!model::write_cockpit_bytes(others[round % 2])) return 1;
        replay.push_back(key(2 * round + 1));
    }
    corvelo::main::finish_pending_saves();
    const double p = median(plain), r = median(replay);
    fmt::print("window save of a key, its operations run on a newer file, 30,000 contacts: {:.2f} ms "
               "(baseline window save of a key on its own file: {:.2f} ms, ratio {:.2f})\n", r, p, r / p);
    return 0;
}
