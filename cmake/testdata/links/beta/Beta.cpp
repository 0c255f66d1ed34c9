int alphaValue();

int betaValue()
{
    return alphaValue() + 1;
}
