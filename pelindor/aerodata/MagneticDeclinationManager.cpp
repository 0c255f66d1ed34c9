#include "pelindor/aerodata/MagneticDeclinationManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// WGS 84 semi-axes and the model's reference radius, km.
constexpr float kA = 6378.137f;
constexpr float kB = 6356.7523142f;
constexpr float kReferenceRadius = 6371.2f;
constexpr float kA2 = kA * kA;
constexpr float kB2 = kB * kB;
constexpr float kC2 = kA2 - kB2;
constexpr float kA4 = kA2 * kA2;
constexpr float kB4 = kB2 * kB2;
constexpr float kC4 = kA4 - kB4;
constexpr float kDegreesToRadians = static_cast<float>(M_PI / 180.0);
constexpr double kWeakestHorizontalField = 100.0; // nT

} // namespace

std::atomic<MagneticDeclinationManager*> MagneticDeclinationManager::shared_ {nullptr};

MagneticDeclinationManager* MagneticDeclinationManager::sharedManager()
{
    return createSingleton(shared_, [] { return new MagneticDeclinationManager(nullptr); });
}

MagneticDeclinationManager::MagneticDeclinationManager(const BaseString* path)
{
    if (!path)
        path = StoragePaths::resourcePathForName(BaseString::fromLiteral("WMM.COF"));
    loaded_ = path && load(path);
    if (loaded_)
        normalise();
    lastTime_ = lastAltitude_ = lastLatitude_ = lastLongitude_ = std::nanf("");
}

const char* MagneticDeclinationManager::className() const { return "MagneticDeclinationManager"; }

bool MagneticDeclinationManager::load(const BaseString* path)
{
    std::ifstream file(path->cString());
    std::string line;
    if (!file || !std::getline(file, line) || std::sscanf(line.c_str(), "%f%31s", &epoch_, name_) != 2)
        return false;
    bool present[13][13] = {};
    while (std::getline(file, line)) {
        if (line.compare(0, 4, "9999") == 0) {
            for (int n = 1; n <= kMaxDegree; ++n)
                for (int m = 0; m <= n; ++m)
                    if (!present[n][m])
                        return false;
            return true;
        }
        int n, m;
        float g, h, dg, dh;
        if (std::sscanf(line.c_str(), "%d%d%f%f%f%f", &n, &m, &g, &h, &dg, &dh) != 6)
            return false;
        if (m > n)
            continue;
        if (n < 1 || n > kMaxDegree || m < 0)
            return false;
        present[n][m] = true;
        c_[m][n] = g;
        cd_[m][n] = dg;
        if (m > 0) {
            c_[n][m - 1] = h;
            cd_[n][m - 1] = dh;
        }
    }
    return false; // no end line: the file was cut short
}

void MagneticDeclinationManager::normalise()
{
    // Schmidt semi-normalisation factors, multiplied into the coefficients.
    float snorm[13][13] = {};
    snorm[0][0] = 1.0f;
    for (int n = 1; n <= kMaxDegree; ++n) {
        snorm[0][n] = snorm[0][n - 1] * static_cast<float>(2 * n - 1) / static_cast<float>(n);
        int j = 2;
        for (int m = 0; m <= n; ++m) {
            k_[m][n] = static_cast<float>((n - 1) * (n - 1) - m * m) / static_cast<float>((2 * n - 1) * (2 * n - 3));
            if (m > 0) {
                const float flnmj = static_cast<float>((n - m + 1) * j) / static_cast<float>(n + m);
                snorm[m][n] = snorm[m - 1][n] * std::sqrt(flnmj);
                j = 1;
                c_[n][m - 1] *= snorm[m][n];
                cd_[n][m - 1] *= snorm[m][n];
            }
            c_[m][n] *= snorm[m][n];
            cd_[m][n] *= snorm[m][n];
        }
        fn_[n] = static_cast<float>(n + 1);
        fm_[n] = static_cast<float>(n);
    }
    k_[1][1] = 0.0f;
    p_[0][0] = pp_[0] = cp_[0] = 1.0f;
}

bool MagneticDeclinationManager::computeField(float longitude, float latitude, float altitudeKm, float decimalYear,
                                              Field* field)
{
    if (!loaded_)
        return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const float dt = decimalYear - epoch_;
    const float rlon = longitude * kDegreesToRadians, rlat = latitude * kDegreesToRadians;
    const float srlat = std::sin(rlat), crlat = std::cos(rlat);
    const float srlat2 = srlat * srlat, crlat2 = crlat * crlat;
    sp_[1] = std::sin(rlon);
    cp_[1] = std::cos(rlon);

    // NaN never compares equal, so the first call computes everything.
    const bool newPosition = altitudeKm != lastAltitude_ || latitude != lastLatitude_;
    const bool newTime = decimalYear != lastTime_;
    if (newPosition) {
        // Geodetic to geocentric.
        const float q = std::sqrt(kA2 - kC2 * srlat2);
        const float q1 = altitudeKm * q;
        const float q2 = ((q1 + kA2) / (q1 + kB2)) * ((q1 + kA2) / (q1 + kB2));
        ct_ = srlat / std::sqrt(q2 * crlat2 + srlat2);
        st_ = std::sqrt(1.0f - ct_ * ct_);
        const float r2 = altitudeKm * altitudeKm + 2.0f * q1 + (kA4 - kC4 * srlat2) / (q * q);
        r_ = std::sqrt(r2);
        const float d = std::sqrt(kA2 * crlat2 + kB2 * srlat2);
        ca_ = (altitudeKm + d) / r_;
        sa_ = kC2 * crlat * srlat / (r_ * d);
    }
    if (longitude != lastLongitude_) {
        for (int m = 2; m <= kMaxDegree; ++m) {
            sp_[m] = sp_[1] * cp_[m - 1] + cp_[1] * sp_[m - 1];
            cp_[m] = cp_[1] * cp_[m - 1] - sp_[1] * sp_[m - 1];
        }
    }

    const float aor = kReferenceRadius / r_;
    float ar = aor * aor;
    float br = 0, bt = 0, bp = 0, bpp = 0;
    for (int n = 1; n <= kMaxDegree; ++n) {
        ar *= aor;
        for (int m = 0; m <= n; ++m) {
            if (newPosition) {
                // Unnormalised associated Legendre functions and derivatives.
                if (n == m) {
                    p_[m][n] = st_ * p_[m - 1][n - 1];
                    dp_[m][n] = st_ * dp_[m - 1][n - 1] + ct_ * p_[m - 1][n - 1];
                } else if (n == 1 && m == 0) {
                    p_[m][n] = ct_ * p_[m][n - 1];
                    dp_[m][n] = ct_ * dp_[m][n - 1] - st_ * p_[m][n - 1];
                } else {
                    if (m > n - 2) {
                        p_[m][n - 2] = 0.0f;
                        dp_[m][n - 2] = 0.0f;
                    }
                    p_[m][n] = ct_ * p_[m][n - 1] - k_[m][n] * p_[m][n - 2];
                    dp_[m][n] = ct_ * dp_[m][n - 1] - st_ * p_[m][n - 1] - k_[m][n] * dp_[m][n - 2];
                }
            }
            if (newTime) {
                tc_[m][n] = c_[m][n] + dt * cd_[m][n];
                if (m != 0)
                    tc_[n][m - 1] = c_[n][m - 1] + dt * cd_[n][m - 1];
            }
            const float par = ar * p_[m][n];
            float temp1, temp2;
            if (m == 0) {
                temp1 = tc_[m][n] * cp_[m];
                temp2 = tc_[m][n] * sp_[m];
            } else {
                temp1 = tc_[m][n] * cp_[m] + tc_[n][m - 1] * sp_[m];
                temp2 = tc_[m][n] * sp_[m] - tc_[n][m - 1] * cp_[m];
            }
            bt -= ar * temp1 * dp_[m][n];
            bp += fm_[m] * temp2 * par;
            br += fn_[n] * temp1 * par;
            // At a geographic pole the east component comes from its own series.
            if (st_ == 0.0f && m == 1) {
                pp_[n] = n == 1 ? pp_[n - 1] : ct_ * pp_[n - 1] - k_[m][n] * pp_[n - 2];
                bpp += fm_[m] * temp2 * ar * pp_[n];
            }
        }
    }
    bp = st_ == 0.0f ? bpp : bp / st_;

    // Spherical to geodetic components.
    const float bx = -bt * ca_ - br * sa_;
    const float by = bp;
    const float bz = bt * sa_ - br * ca_;
    const float bh = std::sqrt(bx * bx + by * by);
    field->totalIntensity = std::sqrt(bh * bh + bz * bz);
    field->declination = std::atan2(by, bx) / kDegreesToRadians;
    field->inclination = std::atan2(bz, bh) / kDegreesToRadians;
    lastTime_ = decimalYear;
    lastAltitude_ = altitudeKm;
    lastLatitude_ = latitude;
    lastLongitude_ = longitude;
    return true;
}

double MagneticDeclinationManager::declinationAt(double longitude, double latitude, const BaseDate* date)
{
    if (90.0 - std::fabs(latitude) <= 0.001)
        return std::nan("");
    const double seconds = date ? date->seconds() : BaseDate::currentTime();
    const float year = static_cast<float>(std::floor(seconds / 86400.0) / 365.2425 + 1970.0);
    Field field;
    if (!computeField(static_cast<float>(longitude), static_cast<float>(latitude), 0.0f, year, &field))
        return std::nan("");
    const double horizontal = field.totalIntensity * std::cos(field.inclination * M_PI / 180.0);
    return horizontal < kWeakestHorizontalField ? std::nan("") : field.declination;
}
