#pragma once

#include <memory>
#include <string>

class CGXArchive;

// An object that can be stored in an archive as an object: the archive writes its class name
// before its data, and reading makes an object of that class again (see CGXArchive's class
// registry).
class CGXObject {
  public:
    virtual ~CGXObject();
    // The name under which the class is registered with CGXArchive::RegisterClass.
    virtual std::string ClassName() const = 0;
    virtual void Serialize(CGXArchive& archive) = 0;
};
