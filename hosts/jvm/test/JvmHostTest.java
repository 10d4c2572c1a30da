import com.tovimeko.talvorinda.Talvorinda;
import com.tovimeko.talvorinda.TalvorindaRenderer;
import java.awt.image.BufferedImage;
import java.awt.image.Raster;
import java.io.File;
import java.io.IOException;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import javax.imageio.ImageIO;

/**
 * The real library in a real JVM, hosted as a phone hosts it: a GL context current on the thread
 * that calls the natives, and a second thread pulling the sound. It checks what the library drew
 * (against the headless runner's shot of the same moment), what it played (against the engine's
 * own decode of the narration) and what it called back on the host class.
 *
 * Arguments: libtalvorinda.so, libtalvorinda_testgl.so, the asset folder, the folder of the
 * runner's shots at W x H (title.png after 30 frames; turn.png after a new surface, a tap in the
 * middle and 30 more frames), and the rate the audio thread pulls at (a phone's 48000 Hz, or the
 * engine's own 44100 Hz).
 */
public final class JvmHostTest {
    static final int W = 320, H = 200;
    static final double FRAME = 1.0 / 60;
    static final Checks checks = new Checks();
    static AudioPull audio;

    public static void main(String[] args) throws IOException {
        System.load(args[0]);
        System.load(args[1]);
        String assets = args[2], shots = args[3];
        List<String> calls = Talvorinda.calls;

        if (!checks.expect(HeadlessSurface.open(W, H), "a GL context is current on the JVM's thread ("
                + (HeadlessSurface.usesPbuffer() ? "pbuffer" : "framebuffer object") + "); sound pulled at "
                + args[4] + " Hz"))
            checks.finish();
        audio = new AudioPull(Integer.parseInt(args[4]));
        // As an Android host does with the folder it unpacked the assets into and its data folder.
        TalvorindaRenderer.nativeSetPaths(assets, System.getenv("XDG_DATA_HOME") + "/store.json");
        TalvorindaRenderer.nativeInit(W, H);
        run(30);

        // The picture: the title screen as the runner's shot shows it, and drawn again on a new surface.
        byte[] title = HeadlessSurface.readPixels();
        checks.expect(colours(title) > 50 && !hasClearColour(title),
                "the title screen is drawn over the whole surface: " + colours(title) + " colours");
        sameAsRunner(title, shots + "/title.png", "the title screen after 30 frames");
        checks.expect(calls.equals(List.of("fullScreenJNI()")), "the title screen asks for full screen once: " + calls);

        HeadlessSurface.close();
        HeadlessSurface.open(W, H);
        TalvorindaRenderer.nativeInit(W, H);
        TalvorindaRenderer.nativeRender(0);
        byte[] again = HeadlessSurface.readPixels();
        checks.expect(Arrays.equals(title, again) && !hasClearColour(again), "after the context is destroyed and a "
                + "new one made, a second nativeInit draws the same frame: " + differingPixels(again, title) + " pixels differ");
        checks.expect(calls.size() == 1, "a second nativeInit builds nothing and calls nothing: " + calls);

        // The title screen stands still; half way through the page turn every frame differs, so a
        // frame drawn before the clock moved, or a turn drawn wrong, shows here.
        int openAt = tapAndRun(W / 2f, H / 2f, 30);
        sameAsRunner(HeadlessSurface.readPixels(), shots + "/turn.png", "half way through the turn to page 1");
        double due = TalvorindaRenderer.nativeSecondsToNextFrame();
        checks.expect(due == 0, "half way through the turn the next frame is due at once: " + due);
        run(90);
        narration(assets, openAt);

        // Home: the interstitial, then the title screen, which pauses the narration.
        int homeAt = tapAndRun(H / 40f + 2, H / 40f + 2, 70);
        checks.expect(calls.subList(1, calls.size()).equals(List.of("displayInterstitialCloseJNI()", "fullScreenJNI()")),
                "the home button calls the interstitial, then the title screen asks for full screen: " + calls);
        checks.expect(silentAfter(homeAt, 0.25), "the title screen silences the narration within 0.25 s");

        titleButtons(calls);

        // A surface of another shape (a split screen): the book keeps its size, with bars beside it.
        HeadlessSurface.close();
        HeadlessSurface.open(2 * W, H);
        TalvorindaRenderer.nativeInit(2 * W, H);
        TalvorindaRenderer.nativeSurfaceChanged(2 * W, H);
        TalvorindaRenderer.nativeRender(0);
        byte[] wide = HeadlessSurface.readPixels();
        checks.expect(wide.length == 2 * W * H * 4 && isBlack(wide, 2 * W, 5, H / 2) && isBlack(wide, 2 * W, 2 * W - 5, H / 2)
                && !isBlack(wide, 2 * W, W, H / 2), "a surface twice as wide letterboxes the book between two bars");

        // In the background nothing changes until the reader is back.
        TalvorindaRenderer.nativeOnPause();
        due = TalvorindaRenderer.nativeSecondsToNextFrame();
        checks.expect(due < 0, "in the background the next frame waits for the reader: " + due);
        TalvorindaRenderer.nativeOnResume();

        // The reading options' natives are bound (a missing one throws UnsatisfiedLinkError).
        TalvorindaRenderer.nativeSetReadAlong(true);
        TalvorindaRenderer.nativeSetAutoTurn(5.0);
        TalvorindaRenderer.nativeSetAutoTurn(-1.0);
        TalvorindaRenderer.nativeSetReadAlong(false);
        TalvorindaRenderer.nativeRender(FRAME);

        audio.stop();
        checks.expect(audio.shortfalls() == 0, "every pull wrote all the frames it asked for: "
                + audio.shortfalls() + " fell short");
        checks.finish();
    }

    static boolean isBlack(byte[] rgba, int width, int x, int y) {
        int i = (y * width + x) * 4;
        return rgba[i] == 0 && rgba[i + 1] == 0 && rgba[i + 2] == 0;
    }

    static void sameAsRunner(byte[] pixels, String file, String moment) throws IOException {
        BufferedImage shot = ImageIO.read(new File(file));
        if (!checks.expect(shot != null && shot.getWidth() == W && shot.getHeight() == H,
                    "the runner's shot " + file + " is " + W + "x" + H))
            return;
        int differ = differingPixels(asPng(pixels), shot);
        checks.expect(differ == 0, moment + ": the pixels of the runner's shot, " + differ + " of " + (W * H) + " differ");
    }

    /** The title screen's two links and a held config button's touch phases. */
    static void titleButtons(List<String> calls) {
        int before = calls.size();
        // The config button hangs from the top-left corner, the corner picture stands in the lower left.
        float[] config = {H / 40f, H / 40f};
        tapAndRun(config[0], config[1], 1);
        checks.expect(calls.subList(before, calls.size()).equals(List.of("openUrlJNI(0, 0)")),
                "the config button opens link 0: " + calls);
        tapAndRun(H / 40f, H - H / 40f, 1);
        checks.expect(calls.subList(before, calls.size()).equals(List.of("openUrlJNI(0, 0)", "openUrlJNI(0, 3)")),
                "the corner picture opens link 3: " + calls);

        // No time passes (frames of 0 s), so the only change is the button's picture.
        byte[] released = draw();
        TalvorindaRenderer.nativeTouchesBegin(1, config[0], config[1]);
        byte[] pressed = draw();
        checks.expect(!Arrays.equals(pressed, released), "a touch held on the config button shows it pressed");
        TalvorindaRenderer.nativeTouchesMove(1, W / 2f, H / 2f);
        checks.expect(Arrays.equals(draw(), released), "nativeTouchesMove off the button shows it released");
        TalvorindaRenderer.nativeTouchesMove(1, config[0] + 2, config[1] + 2);
        checks.expect(Arrays.equals(draw(), pressed), "nativeTouchesMove back onto it shows it pressed again");
        TalvorindaRenderer.nativeTouchesCancel(1, config[0] + 2, config[1] + 2);
        checks.expect(Arrays.equals(draw(), released), "nativeTouchesCancel shows it released");
        TalvorindaRenderer.nativeTouchesEnd(1, config[0] + 2, config[1] + 2);
        run(1);
        checks.expect(calls.size() == before + 2, "the cancelled touch's end opens no link: " + calls);
    }

    /** Page 1's narration since the tap at openAt, the narration button, the page turn, a pause. */
    static void narration(String assets, int openAt) {
        float[][] first = decode(assets, "mfx/en/1.mp3"), second = decode(assets, "mfx/en/2.mp3");
        final int rate = audio.rate;

        Pcm.Match opened = match(openAt, first, 1.8);
        checks.expect(opened.correlation() >= 0.95 && startsPromptly(opened, openAt),
                "a tap opens page 1 and Java pulls its narration: correlation "
                        + fmt(opened.correlation()) + ", starting " + ms(opened.offset() - openAt) + " after the tap");

        // The narration (sound) button stands one button width left of the top centre.
        float soundX = W / 2f - H / 9f, soundY = H / 18f;
        int offAt = tapAndRun(soundX, soundY, 60);
        double before = Pcm.peak(audio.samples(), offAt - rate / 5, offAt);
        int last = Pcm.lastSound(audio.samples(), offAt, audio.frames(), 2 / 32768.0);
        checks.expect(before > 0.01 && last - offAt < rate / 4,
                "the narration button silences it within 0.25 s: last sound " + ms(last - offAt) + " after the tap");

        int onAt = tapAndRun(soundX, soundY, 60);
        Pcm.Match replayed = match(onAt, first, 0.9);
        checks.expect(replayed.correlation() >= 0.95 && startsPromptly(replayed, onAt),
                "pressed again, it plays page 1's narration from its beginning: correlation "
                        + fmt(replayed.correlation()));

        // The right arrow stands at the right edge, half way up; the next page opens as the turn starts.
        int turnAt = tapAndRun(W - 4, H / 2f, 60);
        Pcm.Match turned = match(turnAt, second, 0.9);
        double old = Pcm.correlation(audio.samples(), replayed.offset(), replayed.ref(), turnAt - replayed.offset(), rate * 9 / 10);
        checks.expect(turned.correlation() >= 0.95 && startsPromptly(turned, turnAt),
                "after the page turn Java pulls page 2's narration: correlation " + fmt(turned.correlation()));
        checks.expect(Math.abs(old) < 0.3, "and not page 1's going on: correlation " + fmt(old));

        // Paused, the host stops pulling (and drawing); nothing the library does may move the sound on.
        int pauseAt = audio.frames();
        TalvorindaRenderer.nativeOnPause();
        try {
            Thread.sleep(300);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        TalvorindaRenderer.nativeOnResume();
        run(60);
        int resumedFrom = pauseAt - turned.offset();
        double across = Pcm.correlation(audio.samples(), turned.offset(), turned.ref(), resumedFrom, rate / 2);
        checks.expect(Pcm.peak(turned.ref(), resumedFrom, resumedFrom + rate / 2) > 0.05 && across >= 0.95,
                "after nativeOnPause and nativeOnResume it goes on where it was: correlation " + fmt(across)
                        + " from " + ms(resumedFrom) + " into page 2's narration");
    }

    // ---- driving the library

    /** n frames of 1/60 s, each followed by that frame's sound pulled on the audio thread. */
    static void run(int n) {
        for (int i = 0; i < n; i++) {
            TalvorindaRenderer.nativeRender(FRAME);
            audio.pull(audio.rate / 60);
        }
    }

    /** A tap, then n frames; returns where in the pulled sound the tap fell. */
    static int tapAndRun(float x, float y, int n) {
        int at = audio.frames();
        TalvorindaRenderer.tap(x, y);
        run(n);
        return at;
    }

    /** The current picture drawn again, with no time passing. */
    static byte[] draw() {
        TalvorindaRenderer.nativeRender(0);
        return HeadlessSurface.readPixels();
    }

    // ---- sound

    /** The engine's decode of an asset, at the rate the audio thread pulls (Pcm.phases). */
    static float[][] decode(String assets, String file) {
        float[] pcm = HeadlessSurface.decodeMp3(assets + "/" + file);
        if (pcm == null) {
            checks.expect(false, "the engine decodes " + file);
            checks.finish();
        }
        return Pcm.phases(pcm, HeadlessSurface.decodeRate(), audio.rate);
    }

    static Pcm.Match match(int from, float[][] reference, double seconds) {
        return Pcm.match(audio.samples(), from, reference, (int) (seconds * audio.rate), audio.rate / 4);
    }

    /** The narration starts with the pulls that follow the tap, give or take a block mixed ahead. */
    static boolean startsPromptly(Pcm.Match m, int tapAt) {
        return m.offset() >= tapAt - 4 && m.offset() - tapAt <= audio.rate / 20;
    }

    static boolean silentAfter(int from, double seconds) {
        int last = Pcm.lastSound(audio.samples(), from, audio.frames(), 2 / 32768.0);
        return last - from < seconds * audio.rate;
    }

    static String ms(int frames) {
        return Math.round(frames * 1000.0 / audio.rate) + " ms";
    }

    static String fmt(double v) {
        return String.format("%.3f", v);
    }

    // ---- pictures

    /** The pixels as the runner's PNG stores them: colour divided by alpha where alpha is partial. */
    static byte[] asPng(byte[] rgba) {
        byte[] straight = rgba.clone();
        for (int i = 0; i < straight.length; i += 4) {
            int a = straight[i + 3] & 0xff;
            if (a == 0 || a == 255) continue;
            for (int c = 0; c < 3; c++)
                straight[i + c] = (byte) Math.min(255, ((straight[i + c] & 0xff) * 255 + a / 2) / a);
        }
        return straight;
    }

    static int differingPixels(byte[] rgba, BufferedImage image) {
        Raster raster = image.getRaster();
        int bands = raster.getNumBands();
        int[] px = new int[bands];
        int differ = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                raster.getPixel(x, y, px);
                int i = (y * W + x) * 4;
                boolean same = true;
                for (int c = 0; c < 4; c++) {
                    int theirs = c < bands ? px[c] : 255;
                    same &= (rgba[i + c] & 0xff) == theirs;
                }
                if (!same) differ++;
            }
        return differ;
    }

    static int differingPixels(byte[] a, byte[] b) {
        if (a == null || b == null || a.length != b.length) return W * H;
        int differ = 0;
        for (int i = 0; i < a.length; i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3]) differ++;
        return differ;
    }

    static int colours(byte[] rgba) {
        Set<Integer> seen = new HashSet<>();
        for (int i = 0; i < rgba.length; i += 4)
            seen.add((rgba[i] & 0xff) << 16 | (rgba[i + 1] & 0xff) << 8 | (rgba[i + 2] & 0xff));
        return seen.size();
    }

    /** The helper clears a new surface to opaque magenta: any left means part of the frame was not drawn. */
    static boolean hasClearColour(byte[] rgba) {
        for (int i = 0; i < rgba.length; i += 4)
            if ((rgba[i] & 0xff) == 255 && rgba[i + 1] == 0 && (rgba[i + 2] & 0xff) == 255) return true;
        return false;
    }
}
