// vpccheck: a small program that exercises the virtual PC end to end.
#pragma once

namespace vpccheck {
int main();
}
