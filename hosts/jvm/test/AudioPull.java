import com.tovimeko.talvorinda.TalvorindaRenderer;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * The host's audio thread, as an AudioTrack's writer would run it: nativeAudioRender is called on
 * a thread of its own, never the drawing thread. The test steps it in lockstep with the frames
 * (one frame's worth of sound per frame), so every run pulls the same samples, and keeps all it
 * pulled for comparison.
 */
final class AudioPull {
    final int rate;
    private final ExecutorService thread = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "audio");
        t.setDaemon(true);  // a failed check must not keep the JVM alive
        return t;
    });
    private float[] pulled = new float[1 << 16];
    private int frames = 0;
    private int shortfalls = 0;

    AudioPull(int rate) {
        this.rate = rate;
    }

    /** Pulls `count` frames on the audio thread and waits for them. */
    void pull(int count) {
        short[] buffer = new short[count * 2];
        int written;
        try {
            written = thread.submit(() -> TalvorindaRenderer.nativeAudioRender(buffer, count, rate)).get();
        } catch (InterruptedException | ExecutionException e) {
            throw new IllegalStateException("the audio pull failed", e);
        }
        if (written != count) shortfalls++;
        // A device plays silence for what the library did not write.
        while (pulled.length < (frames + count) * 2) pulled = java.util.Arrays.copyOf(pulled, pulled.length * 2);
        for (int i = 0; i < Math.max(0, Math.min(written, count)) * 2; i++) pulled[frames * 2 + i] = buffer[i] / 32768f;
        frames += count;
    }

    /** Frames pulled so far: the position in samples() of the next pull. */
    int frames() {
        return frames;
    }

    /** Pulls that returned fewer frames than asked. */
    int shortfalls() {
        return shortfalls;
    }

    float[] samples() {
        return java.util.Arrays.copyOf(pulled, frames * 2);
    }

    void stop() {
        thread.shutdown();
    }
}
