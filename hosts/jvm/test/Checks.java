/** One line per check the test ran, and the tally that ends the run. */
final class Checks {
    private int passed = 0, failed = 0;

    boolean expect(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (ok) passed++;
        else failed++;
        return ok;
    }

    /** Prints the tally and ends the JVM: status 1 when any check failed. */
    void finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 && passed > 0 ? 0 : 1);
    }
}
