import com.tovimeko.talvorinda.TalvorindaRenderer;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * A host that gets things wrong: it draws before the first nativeInit and without any GL context,
 * and pulls sound into no array, a short one, for no frames or at rates no device has. The library
 * must neither crash nor write outside the array, and must say what was wrong in a log line.
 *
 * Each case runs in a child JVM of its own: nativeInit happens once per process, the library
 * logs a kind of mistake once per process (a host's audio loop would otherwise flood the log),
 * and its log lines go to the process's stderr, which this parent reads.
 * Arguments: libtalvorinda.so.
 */
public final class JvmBadInputTest {
    static final int RATE = 44100, SENTINEL = 12345;
    static final String BAD_PULL_MARK = "the bad pull:";

    /** A bad pull: what the case is called, then the array, frames and rate it passes. */
    record BadPull(String what, int samples, int frames, int rate) {}

    static final List<BadPull> BAD_PULLS = List.of(
            new BadPull("into null", -1, 512, RATE),
            new BadPull("of 512 frames into an array of 100 samples", 100, 512, RATE),
            new BadPull("of 0 frames", 128, 0, RATE),
            new BadPull("of -5 frames", 128, -5, RATE),
            new BadPull("at 0 Hz", 1024, 256, 0),
            new BadPull("at -44100 Hz", 1024, 256, -44100),
            new BadPull("at 3 Hz", 1024, 256, 3),
            new BadPull("at 10000000 Hz", 1024, 256, 10_000_000));

    public static void main(String[] args) throws IOException, InterruptedException {
        if (args.length > 2 && args[1].equals("child")) {
            child(args[0], Integer.parseInt(args[2]));
            return;
        }
        Checks checks = new Checks();
        for (int i = -1; i < BAD_PULLS.size(); i++) {
            List<String> out = runChild(args[0], i);
            String what = i < 0 ? "drawing before nativeInit and without a GL context"
                                : "nativeAudioRender " + BAD_PULLS.get(i).what();
            checks.expect(out.contains("child done"), what + ": no crash");
            checks.expect(out.stream().noneMatch(l -> l.contains("in native method")),
                    what + ": -Xcheck:jni finds nothing wrong");
            List<String> verdicts = out.stream().filter(l -> l.startsWith("wrote ")).toList();
            checks.expect(!verdicts.isEmpty() && verdicts.stream().allMatch(l -> l.endsWith(": as it should")),
                    what + ": " + verdicts);
            if (i >= 0) {
                // The library's own line, between the child's mark and its verdict on the pull.
                int from = out.indexOf(BAD_PULL_MARK);
                boolean logged = from >= 0 && out.subList(from, out.size()).stream()
                        .takeWhile(l -> !l.startsWith("wrote "))
                        .anyMatch(l -> l.startsWith("[talvorinda"));
                checks.expect(logged, what + " is logged");
            }
        }
        checks.finish();
    }

    /** Runs one case in a child JVM and returns its stdout and stderr lines, echoed indented. */
    static List<String> runChild(String library, int index) throws IOException, InterruptedException {
        String java = ProcessHandle.current().info().command().orElse("java");
        Process p = new ProcessBuilder(java, "-Xcheck:jni", "-cp", System.getProperty("java.class.path"),
                "JvmBadInputTest", library, "child", Integer.toString(index))
                            .redirectErrorStream(true)
                            .start();
        List<String> lines = new ArrayList<>();
        try (BufferedReader r = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = r.readLine()) != null;) {
                System.out.println("  | " + line);
                lines.add(line);
            }
        }
        lines.add("exit status " + p.waitFor());
        return lines;
    }

    /** Case -1: drawing with nothing to draw on. Case i >= 0: the book running, then bad pull i. */
    static void child(String library, int index) {
        System.load(library);
        if (index < 0) {
            TalvorindaRenderer.nativeRender(1.0 / 60);
            pull(new short[2 * 512], 512, RATE, 512);
        }
        // No GL context is current on this thread at all.
        TalvorindaRenderer.nativeInit(640, 400);
        TalvorindaRenderer.frames(30);
        TalvorindaRenderer.tap(320, 200);  // opens page 1, so there is narration to mix
        TalvorindaRenderer.frames(30);
        if (index >= 0) {
            BadPull bad = BAD_PULLS.get(index);
            System.out.println(BAD_PULL_MARK);
            pull(bad.samples() < 0 ? null : new short[bad.samples()], bad.frames(), bad.rate(), 0);
        }
        // A good pull afterwards still gets everything it asks for.
        pull(new short[2 * 512], 512, RATE, 512);
        System.out.println("child done");
    }

    /**
     * Pulls into `out`, filled with a sentinel, and says whether the library returned `expected`
     * and wrote nothing past the frames it returned.
     */
    static void pull(short[] out, int frames, int rate, int expected) {
        if (out != null) Arrays.fill(out, (short) SENTINEL);
        int written = TalvorindaRenderer.nativeAudioRender(out, frames, rate);
        boolean ok = written == expected;
        for (int i = Math.max(written, 0) * 2; ok && out != null && i < out.length; i++) ok = out[i] == SENTINEL;
        System.out.println("wrote " + written + " of " + frames + " frames at " + rate + " Hz"
                + (ok ? ": as it should" : ": expected " + expected + " and nothing past them"));
    }
}
