#include "db/ConnectionSettings.h"

#include "util/FileHelpers.h"

namespace {

bool IsMissing(const CString& value) {
    return value == "SNF" || value == "FNF";
}

CString AttributeValue(const CString& value) {
    if (value.find_first_of(";{}=") == CString::npos && (value.empty() || value.front() != ' ')) {
        return value;
    }
    CString quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}') {
            quoted += '}';
        }
    }
    return quoted + "}";
}

}  // namespace

ConnectionSettings ConnectionSettings::Load(const CString& settingsFile) {
    ConnectionSettings settings;
    CString user = ReadSetting(kSection, "User", settingsFile);
    if (!IsMissing(user)) {
        settings.user = user;
    }
    CString password = ReadSetting(kSection, "Password", settingsFile);
    if (!IsMissing(password)) {
        settings.password = password;
    }
    return settings;
}

CString ConnectionSettings::ConnectString() const {
    return CString("DSN=") + kDataSourceName + ";UID=" + AttributeValue(user) +
           ";PWD=" + AttributeValue(password);
}
