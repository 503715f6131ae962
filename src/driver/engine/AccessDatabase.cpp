#include "driver/engine/AccessDatabase.h"

#include "driver/engine/FileDatabase.h"

namespace quillmar::driver {

std::unique_ptr<AccessDatabase> AccessDatabase::Open(const std::string& path) {
    return std::make_unique<FileDatabase>(path);
}

}  // namespace quillmar::driver
