#pragma once
#include <QString>

namespace render {

// The installed family that stands for a face the program names.
QString mappedFamily(const QString& name);

}  // namespace render
