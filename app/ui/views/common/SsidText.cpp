/*
 * Formats six bytes as colon-separated text.
 */
#include "ui/views/common/SsidText.h"

#include <cstdio>

std::string bssidText(const std::array<uint8_t, 6>& bssid)
{
    // Twelve digits, five colons and the terminating null: 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bssid[0], bssid[1], bssid[2], bssid[3], bssid[4],
                  bssid[5]);
    return text;
}
