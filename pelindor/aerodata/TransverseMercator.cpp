#include "pelindor/aerodata/TransverseMercator.h"

#include <cmath>

namespace {

constexpr double kDegree = M_PI / 180.0;

}  // namespace

TransverseMercator::TransverseMercator(const Ellipsoid& ellipsoid, double originLatitude,
    double centralMeridian, double falseEasting, double falseNorthing, double scale)
    : ellipsoid_(ellipsoid)
    , originLatitude_(originLatitude)
    , centralMeridian_(centralMeridian)
    , falseEasting_(falseEasting)
    , falseNorthing_(falseNorthing)
    , scale_(scale)
{
    const double n = ellipsoid.n;
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    rectifyingRadius_ = ellipsoid.a / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256);
    alpha_[0] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800;
    alpha_[1] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360;
    alpha_[2] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440;
    alpha_[3] = 49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600;
    alpha_[4] = 34729 * n5 / 80640 - 3418889 * n6 / 1995840;
    alpha_[5] = 212378941 * n6 / 319334400;
    beta_[0] = n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800;
    beta_[1] = n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720;
    beta_[2] = 17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720;
    beta_[3] = 4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600;
    beta_[4] = 4583 * n5 / 161280 - 108847 * n6 / 3991680;
    beta_[5] = 20648693 * n6 / 638668800;

    double xi = 0, eta = 0;
    conformal(originLatitude * kDegree, 0.0, xi, eta);
    originNorthing_ = scale * rectifyingRadius_ * xi;
}

TransverseMercator TransverseMercator::withCentralMeridian(double centralMeridian, double falseNorthing) const
{
    TransverseMercator grid = *this;
    grid.centralMeridian_ = centralMeridian;
    grid.falseNorthing_ = falseNorthing;
    return grid;
}

void TransverseMercator::conformal(double latitude, double deltaLongitude, double& xi, double& eta) const
{
    const double e = ellipsoid_.eccentricity();
    // Tangent of the conformal latitude.
    const double tau = std::tan(latitude);
    const double sigma = std::sinh(e * std::atanh(e * tau / std::hypot(1.0, tau)));
    const double tauPrime = tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
    const double cosLambda = std::cos(deltaLongitude);
    const double xiPrime = std::atan2(tauPrime, cosLambda);
    const double etaPrime = std::asinh(std::sin(deltaLongitude) / std::hypot(tauPrime, cosLambda));
    xi = xiPrime;
    eta = etaPrime;
    for (int j = 1; j <= 6; ++j) {
        xi += alpha_[j - 1] * std::sin(2 * j * xiPrime) * std::cosh(2 * j * etaPrime);
        eta += alpha_[j - 1] * std::cos(2 * j * xiPrime) * std::sinh(2 * j * etaPrime);
    }
}

void TransverseMercator::forward(double latitude, double longitude, double& easting, double& northing) const
{
    double xi = 0, eta = 0;
    conformal(latitude * kDegree, (longitude - centralMeridian_) * kDegree, xi, eta);
    easting = falseEasting_ + scale_ * rectifyingRadius_ * eta;
    northing = falseNorthing_ + scale_ * rectifyingRadius_ * xi - originNorthing_;
}

void TransverseMercator::inverse(double easting, double northing, double& latitude, double& longitude) const
{
    const double xi = (northing - falseNorthing_ + originNorthing_) / (scale_ * rectifyingRadius_);
    const double eta = (easting - falseEasting_) / (scale_ * rectifyingRadius_);
    double xiPrime = xi, etaPrime = eta;
    for (int j = 1; j <= 6; ++j) {
        xiPrime -= beta_[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
        etaPrime -= beta_[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
    }
    const double sinhEta = std::sinh(etaPrime);
    const double cosXi = std::cos(xiPrime);
    const double tauPrime = std::sin(xiPrime) / std::hypot(sinhEta, cosXi);

    // The geodetic latitude's tangent from the conformal one, by Newton's method.
    const double e = ellipsoid_.eccentricity();
    const double e2m = 1.0 - ellipsoid_.e2;
    double tau = tauPrime;
    for (int i = 0; i < 5; ++i) {
        const double sigma = std::sinh(e * std::atanh(e * tau / std::hypot(1.0, tau)));
        const double tauI = tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
        const double slope = e2m * std::hypot(1.0, tauI) * std::hypot(1.0, tau) / (1 + e2m * tau * tau);
        tau += (tauPrime - tauI) / slope;
    }
    latitude = std::atan(tau) / kDegree;
    longitude = centralMeridian_ + std::atan2(sinhEta, cosXi) / kDegree;
}
