// No application identity is registered in this process.
#include <gmock/gmock.h>

#include "appdeck/src/ui/settings/settings.hpp"
#include "platform/webui/test_host.hpp"

namespace {

using namespace platform::webui;
using appdeck::ui::settings::SettingsGeneral;
using appdeck::ui::settings::SettingsGeneralProps;

// Without an identity the general section keeps only the appearance row. The rows are counted as
// well, so a version row drawn with empty text would fail too.
TEST(SettingsWithoutIdentity, TheVersionRowIsMissing) {
    TestHost host(component(SettingsGeneral, SettingsGeneralProps{}));
    host.settle();
    EXPECT_EQ(host.count(".deck-set-row"), 1u);
    EXPECT_EQ(host.text(".deck-set-label"), "Appearance");
}

}  // namespace
