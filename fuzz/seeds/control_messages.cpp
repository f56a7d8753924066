// Writes the seed corpus of the control-message fuzz target: well-formed
// messages of the control set, each with its length byte in front.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::vector<std::vector<std::uint8_t>> messages = {
        {0x02, 0x00, 0x14},                                            // ProductType GET
        {0x82, 0x00, 0x14, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00},        // ProductType RESPONSE 152
        {0xC2, 0x00, 0x14, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},        // ERROR UNAUTHORISED to a GET
        {0xC2, 0x00, 0x03, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00},        // ERROR inside an ERROR
        {0x82, 0x00, 0x03, 0x03, 0x31, 0x00, 0x12, 0x34},              // SoftwareVersion RESPONSE
        {0x82, 0x00, 0x4E, 0x2A, 0xF8, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02, 0xAA, 0xBB},  // FilePut RESPONSE
        {0x02, 0x00, 0x4E, 0x2A, 0xF8},                                // FilePut GET
        {0x82, 0x00, 0x51, 0x01, 0x09, 0x04, 0xA0, 0xB1, 0xC2, 0xD3},  // UserLoginSession RESPONSE
        {0x82, 0x00, 0x50, 0x07, 0x01, 0x00},                          // UserLogin RESPONSE
        {0x82, 0x00, 0x52, 0x01, 0x02, 0x00},                          // UserLoginStatus RESPONSE
        {0x82, 0x00, 0x53, 0x02, 0x05},                                // UserLogout RESPONSE
        {0x82, 0x00, 0x69, 0x03, 0x31, 0x00, 0x01, 0x02},              // StoreUserSettingsRecord RESPONSE
        {0x82, 0x00, 0x6F, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0F},  // validity RESPONSE
        {0x82, 0x00, 0x72, 0x00, 0x01, 0x01},                          // IndicateFirmwareUpgrade RESPONSE
        {0x82, 0x00, 0x11, 'Q', 'V', '2', '-', '0', '0', '1', '2', '3', '4', '5', '6', '7', '8', 'A', 'B'},
        {0x82, 0x00, 0x23, 0x07},                                      // HardwareVersion RESPONSE
        {0x82, 0x00, 0x38, 0x00, 0x01, 0x86, 0x9F},                    // UserVerificationCode RESPONSE
        {0x82, 0x00, 0x6E, 0x02},                                      // ProductModel RESPONSE
        {0x42, 0x00, 0x05},                                            // SoftwareReset SET
        {0x42, 0x00, 0x13},                                            // SoftwareResetToBootloader SET
    };
    for (std::size_t index = 0; index < messages.size(); ++index) {
        std::ofstream file(std::string(argv[1]) + "/seed_" + std::to_string(index), std::ios::binary);
        file.put(static_cast<char>(messages[index].size()));
        file.write(reinterpret_cast<const char*>(messages[index].data()),
                   static_cast<std::streamsize>(messages[index].size()));
        if (!file) return 1;
    }
    return 0;
}
