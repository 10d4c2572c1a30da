package enginetest;

// Static methods for the engine's JNI test to call; each leaves a trace that the test reads back.
class JniProbe {
    static int calls;
    static int first, second, third, fourth;

    static void none() { calls++; }

    static void two(int a, int b) {
        calls++;
        first = a;
        second = b;
    }

    static void four(int a, int b, int c, int d) {
        calls++;
        first = a;
        second = b;
        third = c;
        fourth = d;
    }

    static void fails() { throw new IllegalStateException("thrown on purpose by the test"); }

    void notStatic() { calls++; }
}
