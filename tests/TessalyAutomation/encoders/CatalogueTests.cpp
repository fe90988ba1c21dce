/*
 * Compares the export catalogue with what the built library offers, once through the symbol list
 * that nm prints and once by loading the library and looking names up. The catalogue must match
 * the list in both directions, and the plugin's names must be a subset of it that resolves.
 */
#include "encoders/ExportCatalogue.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// The names the shared library defines in its dynamic symbol table.
std::set<std::string> definedNames() {
    const std::string command = std::string("nm -D --defined-only ") + TESSALY_AUTOMATION_LIBRARY + " 2>&1";
    std::set<std::string> names;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // The name is the last word of a line; without a space find_last_of gives npos, npos + 1
        // is 0 and the whole line is taken.
        names.insert(text.substr(text.find_last_of(' ') + 1));
    }
    // stderr comes through the same pipe, so a failed nm leaves its messages among the names. With
    // the set emptied, each catalogue name counts as missing.
    if (::pclose(pipe) != 0)
        names.clear();
    return names;
}

}  // namespace

TEST(ExportCatalogue, TheSharedLibraryDefinesExactlyTheCatalogue) {
    const std::set<std::string> catalogue(ExportCatalogue::all().begin(), ExportCatalogue::all().end());
    ASSERT_EQ(ExportCatalogue::all().size(), 450u);
    ASSERT_EQ(catalogue.size(), 450u);  // no name twice
    const std::set<std::string> defined = definedNames();
    for (const std::string& name : catalogue)
        EXPECT_EQ(defined.count(name), 1u) << "missing: " << name;
    for (const std::string& name : defined)
        EXPECT_EQ(catalogue.count(name), 1u) << "not in the catalogue: " << name;
    EXPECT_EQ(defined.size(), 450u);
}

TEST(ExportCatalogue, ThePluginsNamesAreAmongThem) {
    const std::set<std::string> catalogue(ExportCatalogue::all().begin(), ExportCatalogue::all().end());
    const std::set<std::string> plugin(ExportCatalogue::boundByThePlugin().begin(),
                                       ExportCatalogue::boundByThePlugin().end());
    EXPECT_EQ(plugin.size(), 59u);
    // RTLD_NOW resolves undefined functions at once, so a missing dependency fails here and not at
    // a later call.
    void* library = ::dlopen(TESSALY_AUTOMATION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const std::string& name : plugin) {
        EXPECT_EQ(catalogue.count(name), 1u) << name;
        EXPECT_NE(::dlsym(library, name.c_str()), nullptr) << name;
    }
    EXPECT_EQ(::dlclose(library), 0);
}

TEST(ExportCatalogue, TheTwoResetNamesAreOneFunction) {
    void* library = ::dlopen(TESSALY_AUTOMATION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    void* serial = ::dlsym(library, "AutoResetSerialLink");
    // Two failed lookups would both be null and compare equal below.
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(::dlsym(library, "AutoResetTCPDevice"), serial);
    EXPECT_EQ(::dlclose(library), 0);
}
