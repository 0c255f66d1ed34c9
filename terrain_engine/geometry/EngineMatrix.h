#pragma once

// A 4 x 4 matrix in double precision, column-major (element (r, c) at m[4c + r]).
// Every operation multiplies from the right, as a fixed-function matrix stack does.
class EngineMatrix
{
public:
    EngineMatrix() { Init(); }

    void Init() { LoadIdentity(); }
    void LoadIdentity();
    void Translate(double x, double y, double z);
    void TranslateX(double x);
    void TranslateY(double y);
    void TranslateZ(double z);
    void ScaleX(double s);
    void ScaleY(double s);
    void ScaleZ(double s);
    void RotateZ(double c, double s);
    void RotateY(double c, double s);
    void RotateX(double c, double s);
    void RotateZRad(double a);
    void RotateYRad(double a);
    void RotateZDeg(double a);
    void RotateYDeg(double a);
    void RotateXDeg(double a);
    void LoadFloats(const float values[16]);
    void StoreFloats(float values[16]) const;
    void TransformPoint(const float in[3], float out[3]) const;
    void TransformVector(const float in[3], float out[3]) const;

    double m[16];

private:
    // column target = a * column first + b * column second, for rows 0 to 3
    void Combine(int target, double a, int first, double b, int second);
    void Scale(int column, double s);
    void Transform(const float in[3], double w, float out[3]) const;
};
