/*
 * Loads a fake host library through UT_DllWrapper and asks the dynamic loader itself whether it is
 * still in the process. Together the tests cover lookup, reload, release by Free() or by the
 * destructor, and the reporting of a failed load.
 */
#include "automation/client/UT_DllWrapper.h"

#include "Testing/CapturingDebugOutput.h"
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const std::string kHost = FAKE_TESSALY_HOST;
// Split at the last slash, so "/a/b.so" gives "/a" and "b.so"; the path must contain one.
const std::string kFolder = kHost.substr(0, kHost.rfind('/'));
const std::string kFile = kHost.substr(kHost.rfind('/') + 1);

bool stillLoaded() {
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is present. That handle is
    // a further reference, so without the dlclose below the check itself would keep the library
    // loaded.
    void* handle = ::dlopen(FAKE_TESSALY_HOST, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace

TEST(DllWrapper, LoadsFindsAndUnloads) {
    UT_DllWrapper wrapper;
    EXPECT_FALSE(wrapper.IsLoaded());
    EXPECT_EQ(wrapper.GetSymbol("DvoHostInvokeAutomation"), nullptr);
    ASSERT_TRUE(wrapper.Load(kFolder, kFile, true));
    EXPECT_EQ(wrapper.Path(), kHost);
    EXPECT_TRUE(wrapper.IsLoaded());
    EXPECT_NE(wrapper.GetSymbol("DvoHostInvokeAutomation"), nullptr);
    EXPECT_EQ(wrapper.GetSymbol("NoSuchEntry"), nullptr);
    EXPECT_EQ(wrapper.GetSymbol(nullptr), nullptr);
    // A reload unloads first: one free afterwards leaves nothing loaded.
    ASSERT_TRUE(wrapper.Load());
    wrapper.Free();
    EXPECT_FALSE(wrapper.IsLoaded());
    EXPECT_FALSE(stillLoaded());
    {
        UT_DllWrapper scoped;
        ASSERT_TRUE(scoped.Load(kFolder, kFile, false));
        EXPECT_TRUE(stillLoaded());
    }
    EXPECT_FALSE(stillLoaded());
}

TEST(DllWrapper, AFailedLoadIsReportedOnlyWhenAsked) {
    PlatformTesting::CapturingDebugOutput debug;
    UT_DllWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(kFolder, kFile, false));
    EXPECT_FALSE(wrapper.Load(kFolder, "libNoSuchHost.so", false));
    EXPECT_FALSE(wrapper.IsLoaded());  // the failed reload left nothing loaded
    EXPECT_FALSE(stillLoaded());
    EXPECT_TRUE(debug.texts().empty());
    EXPECT_FALSE(wrapper.Load(kFolder, "libNoSuchHost.so", true));
    const auto texts = debug.texts();
    ASSERT_EQ(texts.size(), 1u);
    // The loader's own error text varies, so only the beginning and the end of the message are
    // compared.
    const std::string start = "UT_DllWrapper::Load: failed for '" + kFolder + "/libNoSuchHost.so' with error:";
    EXPECT_EQ(texts[0].substr(0, start.size()), start);
    EXPECT_EQ(texts[0].substr(texts[0].size() - 3), ".\r\n");
    EXPECT_FALSE(wrapper.ErrorText().empty());
}
