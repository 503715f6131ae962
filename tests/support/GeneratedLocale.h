#pragma once

#include <string>

// A locale built for the test from the system's locale sources with localedef, in a temporary
// folder that LOCPATH names while the object lives: the machine need not have it generated.
// Throws std::runtime_error when localedef or the sources are missing.
class GeneratedLocale {
  public:
    // For example ("de_DE", "UTF-8"); the locale's name is then "de_DE.UTF-8".
    GeneratedLocale(const std::string& source, const std::string& charset);
    ~GeneratedLocale();
    GeneratedLocale(const GeneratedLocale&) = delete;
    GeneratedLocale& operator=(const GeneratedLocale&) = delete;

    const std::string& Name() const { return m_name; }

  private:
    std::string m_folder;
    std::string m_name;
    bool m_hadLocPath = false;
    std::string m_locPath;
};

// Sets one locale category for its lifetime and puts the earlier setting back.
class ScopedLocaleCategory {
  public:
    ScopedLocaleCategory(int category, const std::string& name);
    ~ScopedLocaleCategory();
    ScopedLocaleCategory(const ScopedLocaleCategory&) = delete;
    ScopedLocaleCategory& operator=(const ScopedLocaleCategory&) = delete;

  private:
    int m_category;
    std::string m_before;
};
