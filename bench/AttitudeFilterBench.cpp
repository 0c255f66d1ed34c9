// Attitude filter steps per second in a steady coordinated turn (50 m/s,
// 3°/s), against the same extended Kalman filter step written plainly with
// Eigen 3's fixed-size float matrices and its closed-form 3×3 inverse, the
// form a user would likely pick. The "roll" counter of each row shows that
// both filters hold the same bank.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "pelindor/sensors/AttitudeFilter.h"

namespace {

constexpr float g = 9.81f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.295776f;
constexpr double kSpeed = 50;
constexpr double kRate = 3 * M_PI / 180;

// The turn's readings: rates in degrees per second, specific force in m/s².
struct Turn {
    float rates[3];
    float force[3];
    float speed;
};

Turn coordinatedTurn()
{
    const double bank = std::atan(kSpeed * kRate / g);
    return {{0, float(kRate * std::sin(bank) / kRadiansPerDegree), float(kRate * std::cos(bank) / kRadiansPerDegree)},
            {0, 0, float(g / std::cos(bank))},
            float(kSpeed)};
}

// The reference: the filter's step with Eigen, same model, same settings.
class EigenAttitudeFilter {
public:
    using Vector7 = Eigen::Matrix<float, 7, 1>;
    using Matrix7 = Eigen::Matrix<float, 7, 7>;
    using Matrix37 = Eigen::Matrix<float, 3, 7>;

    explicit EigenAttitudeFilter(const Turn& turn) : turn_(turn)
    {
        x_ << 1, 0, 0, 0, 0, 0, 0;
        P_ = Matrix7::Zero();
        P_.diagonal() << 0.01f, 0.01f, 0.01f, 0.01f, 1e-4f, 1e-4f, 1e-4f;
    }

    void step()
    {
        const Eigen::Vector3f w = Eigen::Vector3f(turn_.rates[0], turn_.rates[1], turn_.rates[2]) * kRadiansPerDegree
                                  + x_.tail<3>();
        predict(w);
        update(w);
        const Eigen::Vector4f q = x_.head<4>();
        roll_ = std::atan2(2 * (q[0] * q[1] + q[2] * q[3]), 1 - 2 * (q[1] * q[1] + q[2] * q[2])) * kDegreesPerRadian;
    }

    float roll() const { return roll_; }

private:
    void predict(const Eigen::Vector3f& w)
    {
        Eigen::Matrix4f omega;
        omega << 0, -w[0], -w[1], -w[2], w[0], 0, w[2], -w[1], w[1], -w[2], 0, w[0], w[2], w[1], -w[0], 0;
        const Eigen::Vector4f q = x_.head<4>();
        Eigen::Matrix<float, 4, 3> xi;
        xi << -q[1], -q[2], -q[3], q[0], -q[3], q[2], q[3], q[0], -q[1], -q[2], q[1], q[0];

        Matrix7 F = Matrix7::Identity();
        F.block<4, 4>(0, 0) += 0.01f * omega;
        F.block<4, 3>(0, 4) = 0.01f * xi;
        Matrix7 Q = Matrix7::Zero();
        const float s = 5.236e-05f * 5.236e-05f * 0.0001f;
        Q.block<4, 4>(0, 0) = s * (q.squaredNorm() * Eigen::Matrix4f::Identity() - q * q.transpose());
        Q.diagonal().tail<3>().setConstant(1e-8f);

        x_.head<4>() += 0.01f * omega * q;
        P_ = F * P_ * F.transpose() + Q;
        x_.head<4>().normalize();
    }

    void update(const Eigen::Vector3f& w)
    {
        const Eigen::Vector4f q = x_.head<4>();
        const float v = turn_.speed;
        const Eigen::Vector3f z(turn_.force[0], turn_.force[1], turn_.force[2]);
        const Eigen::Vector3f c(0, -w[2] * v, w[1] * v);
        const Eigen::Vector3f h = c + Eigen::Vector3f(2 * g * (q[1] * q[3] - q[0] * q[2]),
                                                      2 * g * (q[0] * q[1] + q[2] * q[3]),
                                                      g * (1 - 2 * (q[1] * q[1] + q[2] * q[2])));
        Matrix37 H = Matrix37::Zero();
        H.block<3, 4>(0, 0) << -2 * g * q[2], 2 * g * q[3], -2 * g * q[0], 2 * g * q[1], 2 * g * q[1], 2 * g * q[0],
            2 * g * q[3], 2 * g * q[2], 0, -4 * g * q[1], -4 * g * q[2], 0;
        H(1, 6) = -v;
        H(2, 5) = v;

        rateTerm_ += 10 * (0.02f * (2000 * w.norm() - rateTerm_));
        gravityTerm_ += 10 * (0.02f * (200 * std::fabs(g - (z - c).norm()) - gravityTerm_));
        const Eigen::Matrix3f R = Eigen::Matrix3f::Identity() * (1 + rateTerm_ + gravityTerm_);

        const Eigen::Matrix3f S = H * P_ * H.transpose() + R;
        const Eigen::Matrix<float, 7, 3> K = P_ * H.transpose() * S.inverse();
        x_ += K * (z - h);
        P_ = (Matrix7::Identity() - K * H) * P_;
        x_.head<4>().normalize();
        x_.tail<3>() = x_.tail<3>().cwiseMax(-0.05f).cwiseMin(0.05f);
    }

    Turn turn_;
    Vector7 x_;
    Matrix7 P_;
    float rateTerm_ = 0;
    float gravityTerm_ = 0;
    float roll_ = 0;
};

void AttitudeFilterStep_Project(benchmark::State& state)
{
    const Turn turn = coordinatedTurn();
    AttitudeFilter filter;
    AttitudeFilter::Input& input = filter.input();
    input.rollRate = turn.rates[0];
    input.pitchRate = turn.rates[1];
    input.yawRate = turn.rates[2];
    input.accX = turn.force[0];
    input.accY = turn.force[1];
    input.accZ = turn.force[2];
    input.speed = turn.speed;
    filter.attitudeFilterReset();
    for (auto _ : state) {
        filter.attitudeFilterStep();
        benchmark::DoNotOptimize(filter.output().roll);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["roll"] = filter.output().roll;
}

void AttitudeFilterStep_Reference(benchmark::State& state)
{
    EigenAttitudeFilter filter(coordinatedTurn());
    for (auto _ : state) {
        filter.step();
        benchmark::DoNotOptimize(filter.roll());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["roll"] = filter.roll();
}

BENCHMARK(AttitudeFilterStep_Project);
BENCHMARK(AttitudeFilterStep_Reference);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::AddCustomContext("reference",
                                "the same filter step written plainly with Eigen 3 (fixed-size float matrices)");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
