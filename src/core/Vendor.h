#pragma once

// The vendor's addresses, shown in the About window and opened from the help menu, and named in
// the server tool's failure messages.
namespace Vendor {
inline constexpr const char* homePage = "https://www.dovrel.example";
inline constexpr const char* feedbackAddress = "mailto:support@dovrel.example";
} // namespace Vendor
