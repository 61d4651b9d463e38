#pragma once

// The vendor's addresses, shown in the About window and opened from the help menu.
namespace Vendor {
inline constexpr const char* homePage = "https://www.dovrel.example";
inline constexpr const char* feedbackAddress = "mailto:support@dovrel.example";
} // namespace Vendor
