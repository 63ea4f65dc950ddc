#include "platform/Uuid.h"

#include <uuid/uuid.h>

namespace platform {

std::string newGuidText() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];  // 36 characters and the NUL
    uuid_unparse_upper(id, text);
    std::string result;
    result.reserve(38);
    result.push_back('{');
    result.append(text);
    result.push_back('}');
    return result;
}

}  // namespace platform
