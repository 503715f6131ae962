#include "tests/support/GeneratedLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

GeneratedLocale::GeneratedLocale(const std::string& source, const std::string& charset)
    : m_name(source + "." + charset) {
    std::string pattern = (fs::temp_directory_path() / "quillmar-locale-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder for a locale");
    }
    m_folder = buffer.data();
    const std::string command = "localedef --no-archive -i " + source + " -f " + charset + " '" +
                                m_folder + "/" + m_name + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!fs::exists(fs::path(m_folder) / m_name / "LC_TIME")) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        throw std::runtime_error("localedef could not build " + m_name + " (status " +
                                 std::to_string(status) + "); the locales package is needed");
    }
    const char* before = std::getenv("LOCPATH");
    m_hadLocPath = before != nullptr;
    m_locPath = before != nullptr ? before : "";
    setenv("LOCPATH", m_folder.c_str(), 1);
}

GeneratedLocale::~GeneratedLocale() {
    if (m_hadLocPath) {
        setenv("LOCPATH", m_locPath.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

ScopedLocaleCategory::ScopedLocaleCategory(int category, const std::string& name)
    : m_category(category), m_before(std::setlocale(category, nullptr)) {
    if (std::setlocale(category, name.c_str()) == nullptr) {
        throw std::runtime_error("the locale " + name + " cannot be set");
    }
}

ScopedLocaleCategory::~ScopedLocaleCategory() {
    std::setlocale(m_category, m_before.c_str());
}
