#pragma once

// dBm to milliwatts: 10^(x/10) in single precision; NaN stays NaN.
float dbToLinear(float db);

// Milliwatts to dBm in single precision; NaN stays NaN, 0 gives minus
// infinity and a negative value NaN.
float linearToDb(float linear);
