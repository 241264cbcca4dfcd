#pragma once

// The one instance of a test seam that the windows use: the real implementation unless a test
// set its own (not owned; nullptr restores the real one).
template <typename Interface, typename Real>
class SharedSeam
{
public:
    static Interface& get() { return *current(); }
    static void set(Interface* replacement) { current() = replacement ? replacement : &real(); }

private:
    static Real& real()
    {
        static Real instance;
        return instance;
    }
    static Interface*& current()
    {
        static Interface* instance = &real();
        return instance;
    }
};
