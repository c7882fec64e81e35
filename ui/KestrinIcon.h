// The program's icon: "KTN" in red inside a grey frame.
#pragma once

#include <QIcon>

namespace kestrin {

QIcon KestrinIcon();

}  // namespace kestrin
