#pragma once

namespace velnora {

// The state of the self-update, in this order.
enum class UpdateStatus { idle, checking, upToDate, available, downloading, installing, error };

} // namespace velnora
