int alphaValue()
{
    return 1;
}
