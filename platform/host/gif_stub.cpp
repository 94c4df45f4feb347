// Until the recorder exists --record is refused.
#include "gif.h"

namespace vpc {

std::unique_ptr<FrameSink> make_gif_recorder(const std::string&, std::string* why) {
    *why = "recording is not available in this build";
    return nullptr;
}

}  // namespace vpc
