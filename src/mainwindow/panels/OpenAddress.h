#pragma once
// Opening an address that came from outside (a saved website's first line, a typed address):
// only http, https and mailto URLs go to the platform layer; anything else is refused with a
// message and is never started as a program or opened as a local path.

#include <QString>

namespace panels {

inline const char* const kAddressRefusedTitle = "Error";
// The refusal text for one address.
QString addressRefusedText(const QString& address);

// True when the address was handed to the platform. An empty address opens nothing, silently.
bool OpenAddress(const QString& address);

}  // namespace panels
