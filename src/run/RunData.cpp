#include "run/RunData.h"

namespace curves {

RunData Store{};

}  // namespace curves
