#pragma once

namespace kelo {

// An inquirer reads, in one fixed chain of device requests, everything that
// identification needs of one kind of device part and hands back one record.
// abort() ends a running inquiry without calling either of its callbacks.
//
// Inquirers are owned by their concrete type; nothing is destroyed through
// this interface, so its destructor is protected.
class IZephonApplicationInquirer {
public:
    virtual void abort() = 0;

protected:
    ~IZephonApplicationInquirer() = default;
};

}  // namespace kelo
