#pragma once
// The about box's System Info button: find the system-information tool through two registry values
// and start it, else the program's own "unavailable" message. Linux has no registry and no such tool,
// so the default reader finds nothing; tests swap in their own.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace dialogs {

constexpr int32_t HKEY_LOCAL_MACHINE = static_cast<int32_t>(0x80000002u);
constexpr int32_t REG_SZ = 1;
constexpr int32_t REG_DWORD = 4;

struct RegistryValue {
    int32_t type = REG_SZ;
    QString text;         // REG_SZ
    uint32_t number = 0;  // REG_DWORD
};

// Reads one value: root, key path, value name. nullopt when the key or the value is missing.
using RegistryReader = std::function<std::optional<RegistryValue>(int32_t, const QString&, const QString&)>;
// An empty reader restores the default, which finds nothing.
void setRegistryReader(RegistryReader reader);

// True when the value was read; KeyVal gets a text value, or "&h" and the hex digits of a number,
// and stays as passed for any other type.
bool GetKeyValue(int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);

void StartSysInfo();

inline const char* const kSysInfoUnavailable = "System Information Is Unavailable At This Time";
inline const char* const kAboutTitle = "Plectrona For Windows";

}  // namespace dialogs
