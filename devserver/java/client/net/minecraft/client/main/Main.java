package net.minecraft.client.main;

import com.quillmar.fakegame.GameRecord;

/** The stand-in's client jar: the game itself lives in a library on the classpath. */
public final class Main {
    private Main() {}

    public static void main(String[] args) throws Exception {
        System.exit(GameRecord.run(args));
    }
}
